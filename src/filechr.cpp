// filechr: (being written)
