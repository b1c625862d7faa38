// host: (being written)
