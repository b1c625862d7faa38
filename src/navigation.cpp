// navigation: (being written)
