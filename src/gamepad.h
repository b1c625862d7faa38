// gamepad: (being written)
