// script: the input script a host plays into the machine: key, stick and button events, shots
// and the power switch, each at the vertical retrace it names.
#include "script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "keyboard.h"

namespace {

// Turns script text into a list of events sorted by frame, and key events into scan code bytes.
// script_parse cuts each line into words and hands them to line_parse, which appends one event, or
// two for a tap; the first bad line ends the parse. The list is sorted and its last frame noted
// only after the last line. A host then walks the list as frames pass and gets the bytes of a key
// event from script_key_bytes.
constexpr uint8_t SCAN_EXTENDED_PREFIX = 0xE0;
constexpr uint8_t SCAN_BREAK = 0x80;
// The largest signed 32-bit number: it fits a long, and in the uint32_t frame it leaves room for
// the frames a host adds after the last event.
constexpr long LAST_FRAME = 0x7FFFFFFF;

bool number_parse(const std::string &word, long low, long high, long *out)
{
    // strtol would read an empty word as 0 and leave *end at the terminator, so it would pass for
    // a number.
    if (word.empty())
        return false;
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    long value = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// The key index whose name is KEY_ followed by name; false for a name no key has.
bool key_find(const std::string &name, uint8_t *key)
{
    std::string wanted = "KEY_" + name;
    // An int counter, since a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int i = 0; i < 256; i++) {
        if (wanted == keyboard_key_name(static_cast<uint8_t>(i))) {
            *key = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}

// A shot names a plain file in the capture directory: no directories, nothing hidden.
bool shot_name_valid(const std::string &name)
{
    // The length test comes first because size() - 4 would wrap for a shorter name; it also
    // refuses a bare ".png". The ending must be in lower case.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && name[0] != '.' &&
           name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

// One line's event(s); false with the reason in *why.
bool line_parse(const std::vector<std::string> &words, std::vector<script_event> *events,
                std::string *why)
{
    // words holds at least the frame number, as script_parse skips lines without words.
    long frame = 0;
    if (!number_parse(words[0], 1, LAST_FRAME, &frame)) {
        *why = "'" + words[0] + "' is not a frame number (1 or more)";
        return false;
    }
    const std::string &verb = words.size() > 1 ? words[1] : "";
    script_event e;
    e.frame = static_cast<uint32_t>(frame);
    e.kind = SCRIPT_POWEROFF;
    // How many words the event takes, frame number included; a word beyond them is refused below.
    size_t wanted = 3;
    if (verb == "press" || verb == "release" || verb == "tap") {
        if (words.size() < 3) {
            *why = verb + " needs a key name";
            return false;
        }
        if (!key_find(words[2], &e.key)) {
            *why = "no key is called '" + words[2] + "'";
            return false;
        }
        // A tap starts as a key down; its key up is added at the end.
        e.kind = verb == "release" ? SCRIPT_KEY_UP : SCRIPT_KEY_DOWN;
    } else if (verb == "axis" || verb == "button") {
        wanted = 4;
        long index = 0;
        if (words.size() < 4 || !number_parse(words[2], 0, 3, &index)) {
            *why = verb + " needs a number from 0 to 3 and a " +
                   (verb == "axis" ? "position" : "state (down or up)");
            return false;
        }
        e.index = static_cast<int>(index);
        long value = 0;
        if (verb == "axis") {
            e.kind = SCRIPT_AXIS;
            if (!number_parse(words[3], -32768, 32767, &value)) {
                *why = "axis position '" + words[3] + "' is not from -32768 to 32767";
                return false;
            }
        } else {
            e.kind = SCRIPT_BUTTON;
            if (words[3] != "down" && words[3] != "up") {
                *why = "button state '" + words[3] + "' is neither down nor up";
                return false;
            }
            value = words[3] == "down";
        }
        e.value = static_cast<int>(value);
    } else if (verb == "shot") {
        if (words.size() < 3 || !shot_name_valid(words[2])) {
            *why = "shot needs a plain file name ending in .png";
            return false;
        }
        e.kind = SCRIPT_SHOT;
        e.file = words[2];
    } else if (verb == "poweroff") {
        wanted = 2;
    } else {
        *why = verb.empty() ? "an event is missing after the frame number"
                            : "'" + verb +
                                  "' is no event (press, release, tap, axis, button, "
                                  "shot, poweroff)";
        return false;
    }
    if (words.size() > wanted) {
        *why = "unexpected '" + words[wanted] + "' at the end";
        return false;
    }
    events->push_back(e);
    if (verb == "tap") {
        // The key up would fall past the last frame. The key down is already in the list, which is
        // allowed because the list is unspecified on failure.
        if (frame == LAST_FRAME) {
            *why = "a tap needs the frame after it";
            return false;
        }
        // "10 tap A" gives a key down at frame 10 and a key up at frame 11.
        e.frame++;
        e.kind = SCRIPT_KEY_UP;
        events->push_back(e);
    }
    return true;
}

}   // namespace

bool script_parse(const std::string &text, script *out, std::string *error)
{
    out->events.clear();
    out->last_frame = 0;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines count too, so the number in an error is the line's place in the
    // text.
    for (int number = 1; std::getline(lines, line); number++) {
        // Without a # find gives npos, and substr then keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream split(line);
        std::vector<std::string> words;
        for (std::string w; split >> w;)
            words.push_back(w);
        if (words.empty())
            continue;
        std::string why;
        if (!line_parse(words, &out->events, &why)) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    // Lines may come in any order, but a host stops at the first event not yet due, so an early
    // event behind a late one would be held up.
    std::stable_sort(
        out->events.begin(), out->events.end(),
        [](const script_event &a, const script_event &b) { return a.frame < b.frame; });
    if (!out->events.empty())
        out->last_frame = out->events.back().frame;
    return true;
}

std::vector<uint8_t> script_key_bytes(uint8_t key, bool down)
{
    // Index 0x48 gives 0x48 down and 0xC8 up; index 0xC8 gives 0xE0 0x48 down and 0xE0 0xC8 up.
    uint8_t code = key & 0x7F;
    if (!down)
        code |= SCAN_BREAK;
    // Tests key and not code, whose top bit now means a break.
    if (key & 0x80)
        return {SCAN_EXTENDED_PREFIX, code};
    return {code};
}
