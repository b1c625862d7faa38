// pane: (being written)
