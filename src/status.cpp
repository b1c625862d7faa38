// status: (being written)
