// b64read: (being written)
