// modex: (being written)
