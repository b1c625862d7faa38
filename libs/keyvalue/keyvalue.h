// keyvalue: (being written)
