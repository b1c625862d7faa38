// capture: (being written)
