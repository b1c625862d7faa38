// region2d: (being written)
