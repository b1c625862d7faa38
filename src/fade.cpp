// fade: (being written)
