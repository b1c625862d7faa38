// banner: the lines the program prints on the text screen to name itself.
#pragma once

// Prints the start-up banner: a few lines naming the program, ending with a blank line.
void brivane_banner_print();
