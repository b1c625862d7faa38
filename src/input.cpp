// input: (being written)
