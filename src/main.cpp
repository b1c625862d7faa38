int brivane_main(int, char **) { return 1; }
