// interrup: (being written)
