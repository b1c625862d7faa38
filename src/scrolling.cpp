// scrolling: (being written)
