// input: each frame's keys and stick turned into at most one trigger, and the key that quiets
// the stick's directions.
#pragma once

#include <cstdint>

struct brivane_menu;

// One frame's input, passed by value; at most one field is set.
struct brivane_interface_triggers {
    int16_t left;
    int16_t up;
    int16_t down;
    int16_t right;
    int16_t activate;
    int16_t open_actions;
    int16_t back;
    int16_t quiet_pad;
    int16_t calibrate;
    char letter;   // a character, or 0
};

void brivane_interface_inputs_poll(brivane_menu *menu);
brivane_interface_triggers brivane_interface_triggers_gather(brivane_menu *menu);
void brivane_interface_gamepad_quieten(brivane_menu *menu, brivane_interface_triggers triggers);
