// script: (being written)
