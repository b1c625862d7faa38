// adlibsfx: (being written)
