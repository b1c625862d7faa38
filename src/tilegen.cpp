// tilegen: (being written)
