// status_bar_draw: the status bar in the split-screen area at the start of video memory: its
// message, the calibration panel with the stick marker and the raw readout, and its height,
// animated by moving the split line.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "render/status_bar_draw.h"

#include "assertion.h"
#include "render/filechr.h"
#include "render/modex.h"
#include "helpers.h"
#include "hardware/video.h"

namespace {

constexpr int16_t AREA = MODEX_PAGE_STATUS_BAR;
constexpr int16_t TEXT_SPACING = 1;
constexpr uint8_t COLOUR_BLACK_332 = 0;
constexpr uint8_t COLOUR_WHITE_332 = 255;

// Rows of the area: the edge line, the normal bar (rows 1 to 14) with the message in rows
// 3 to 14, and the calibration panel (rows 1 to 46), the most the area holds.
constexpr region2d EDGE_LINE{0, 0, 320, 1};
constexpr region2d BAR_FILL{0, 1, 320, 14};
constexpr region2d PANEL_FILL{0, 1, 320, 46};
constexpr region2d MESSAGE_LINE{0, 3, 320, 12};
constexpr int16_t MESSAGE_X_CENTRE = 160;
constexpr int16_t MESSAGE_TOP = 3;
constexpr int16_t HEIGHT_NORMAL = 15;
constexpr int16_t HEIGHT_CALIBRATION = 47;

// The calibration box: a white frame around a black 28 x 28 field, and the stick marker, a
// 3 x 3 square centred on (159, 30) at rest, kept inside the field.
constexpr region2d CALIBRATION_FRAME{145, 16, 30, 30};
constexpr region2d CALIBRATION_FIELD{146, 17, 28, 28};
constexpr int16_t MARKER_X = 158;
constexpr int16_t MARKER_Y = 29;
constexpr int16_t MARKER_SIZE = 3;
constexpr int32_t MARKER_SPAN = 15;   // marker pixels at full deflection, before the limit
constexpr int32_t AXIS_FULL = 256;    // axis_position at full deflection
constexpr int MARKER_OFFSET_LEAST = -12;
constexpr int MARKER_OFFSET_MOST = 13;
constexpr int CALIBRATION_STEP_MARKER_FIRST = 3;   // the steps that show the marker: 3 and 4
constexpr int CALIBRATION_STEP_MARKER_LAST = 4;

// The raw readout, "%04d,%04d": nine characters as wide as a digit, centred on row 31.
constexpr int16_t READOUT_X = 176;
constexpr int16_t READOUT_Y_CENTRE = 31;
constexpr int READOUT_CHARACTERS = 9;
constexpr int READOUT_WIDTH_MOST = 144;

// The split line's scan-line count: 200 rows shown on 400 scan lines.
constexpr int16_t SCAN_LINE_LAST = 399;
constexpr int16_t HEIGHT_MOST = SCREEN_VIEW_HEIGHT;

void checkerboard(const brivane_menu *menu, const region2d *r)
{
    brivane_modex_draw_filled_rectangle_checkered(AREA, menu->colour_status_bar_a, r,
                                                  menu->colour_status_bar_b);
}

void marker_erase(brivane_calibration_bar *bar)
{
    if (bar->marker.w > 0 && bar->marker.h > 0)
        brivane_modex_draw_filled_rectangle_flat(AREA, COLOUR_BLACK_332, &bar->marker);
}

void calibration_panel_draw(brivane_menu *menu)
{
    brivane_calibration_bar *bar = &menu->calibration_bar;
    if (bar->step == CALIBRATION_STEP_MARKER_FIRST || bar->step == CALIBRATION_STEP_MARKER_LAST) {
        marker_erase(bar);
        const int32_t ax = menu->gamepad.channels[0].axis_position;
        const int32_t ay = menu->gamepad.channels[1].axis_position;
        const int sx = value_clamp(static_cast<int>(ax * MARKER_SPAN / AXIS_FULL),
                                   MARKER_OFFSET_LEAST, MARKER_OFFSET_MOST);
        const int sy = value_clamp(static_cast<int>(ay * MARKER_SPAN / AXIS_FULL),
                                   MARKER_OFFSET_LEAST, MARKER_OFFSET_MOST);
        bar->marker = region2d{static_cast<int16_t>(MARKER_X + sx),
                               static_cast<int16_t>(MARKER_Y + sy), MARKER_SIZE, MARKER_SIZE};
        brivane_modex_draw_filled_rectangle_flat(AREA, COLOUR_WHITE_332, &bar->marker);
    } else {
        marker_erase(bar);
        bar->marker.w = 0;
        bar->marker.h = 0;
    }

    const int line_height = chr_font_line_height(menu->font);
    const int digit_width = chr_font_string_width(menu->font, "2", 0);
    int readout_width = (digit_width + TEXT_SPACING) * READOUT_CHARACTERS;
    if (readout_width > READOUT_WIDTH_MOST)
        readout_width = READOUT_WIDTH_MOST;
    const int16_t readout_y = static_cast<int16_t>(READOUT_Y_CENTRE - line_height / 2);
    const region2d readout_box{READOUT_X, readout_y, static_cast<int16_t>(readout_width),
                               static_cast<int16_t>(line_height)};
    checkerboard(menu, &readout_box);
    brivane_modex_draw_chr_font_string(menu->font, &menu->font_palette_status_bar_information_text,
                                       bar->readout, AREA, READOUT_X, readout_y, TEXT_SPACING,
                                       &PANEL_FILL);
}

void message_draw(brivane_menu *menu)
{
    if (menu->calibration_frame_redraw) {
        menu->calibration_frame_redraw = 0;
        brivane_modex_draw_filled_rectangle_flat(AREA, menu->colour_status_bar_edge, &EDGE_LINE);
        checkerboard(menu, &PANEL_FILL);
        brivane_modex_draw_filled_rectangle_flat(AREA, COLOUR_WHITE_332, &CALIBRATION_FRAME);
        brivane_modex_draw_filled_rectangle_flat(AREA, COLOUR_BLACK_332, &CALIBRATION_FIELD);
    } else if (menu->status_bar_redraw_all) {
        menu->status_bar_redraw_all = 0;
        brivane_modex_draw_filled_rectangle_flat(AREA, menu->colour_status_bar_edge, &EDGE_LINE);
        checkerboard(menu, &BAR_FILL);
    } else {
        checkerboard(menu, &MESSAGE_LINE);
    }
    brivane_modex_draw_chr_font_string_centred(menu->font, &menu->status_bar.palette,
                                               menu->status_bar.text, AREA, MESSAGE_X_CENTRE,
                                               MESSAGE_TOP, TEXT_SPACING, &MESSAGE_LINE);
}

}   // namespace

// Once per drawn frame: the calibration panel's marker and readout while calibrating, the
// message when it changed (the whole panel, the whole bar or only the message line, as the
// redraw flags ask; each flag is cleared once served), then one step of the bar's height
// toward 15 rows (47 while calibrating) and the split line that shows that many rows of the
// status-bar area at the bottom of the screen, unpanned. Cannot fail.
void brivane_modex_draw_status_bar_set_split_screen_registers(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    if (menu->calibration_bar.active)
        calibration_panel_draw(menu);
    if (menu->status_bar.text_changed) {
        menu->status_bar.text_changed = 0;
        message_draw(menu);
    }
    const int16_t target = menu->calibration_bar.active ? HEIGHT_CALIBRATION : HEIGHT_NORMAL;
    menu->status_bar_height =
        value_approach(menu->status_bar_height, target, menu->status_bar_height_step);
    const int h = value_clamp(menu->status_bar_height, 0, HEIGHT_MOST);
    video_set_line_compare(static_cast<int16_t>(SCAN_LINE_LAST - 2 * h), 1);
}
