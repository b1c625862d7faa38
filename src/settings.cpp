// settings: (being written)
