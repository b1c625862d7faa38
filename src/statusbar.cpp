// statusbar: (being written)
