int brivane_main(int, char **);
int main(int argc, char **argv) { return brivane_main(argc, argv); }
