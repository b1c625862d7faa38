// database: (being written)
