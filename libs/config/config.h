// config: (being written)
