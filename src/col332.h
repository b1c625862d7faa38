// col332: (being written)
