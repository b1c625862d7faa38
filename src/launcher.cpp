// launcher: (being written)
