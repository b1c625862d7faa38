// keyboard: (being written)
