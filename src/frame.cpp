// frame: (being written)
