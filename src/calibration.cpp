// calibration: (being written)
