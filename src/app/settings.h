// settings: BRIVANE.INI read into the menu record with every default, check and colour rule,
// and written back at exit, completed, in canonical form, without ever losing what was there.
#pragma once

#include "core/menu.h"

configuration *brivane_configuration_load_apply(brivane_menu *menu);
int16_t brivane_configuration_save(brivane_menu *menu);
void brivane_configuration_calibration_forget(brivane_menu *menu);
colour configuration_load_colour_string_or_fail_with_and_set(configuration *config,
                                                             const char *group_name,
                                                             const char *key,
                                                             const char *default_colour_string);
uint8_t configuration_load_colour_string_or_fail_with_and_set_as_332(
    configuration *config, const char *group_name, const char *key,
    const char *default_colour_string);
int16_t colour_decode_hex_string(const char *s, colour *result);
void colour_encode_hex_string(colour c, char *s);
char hex_encode_nybble(uint8_t value);
void hex_encode_byte(uint8_t value, char *s);
int16_t hex_decode_nybble(char ch);
