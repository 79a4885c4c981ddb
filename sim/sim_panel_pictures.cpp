// Pictures of the stand-in's panels and forms for people to look at: a panel
// inside a window frame with its title, and a form as the simulator lays it
// out. Nothing the module calls reaches these; tests and the tool save them.
#include "sim/sim_panels.h"

#include "sim/sim_text.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The shared palette. The bevels pair light and shadow so that a box reads as raised or sunk, and
// greyed text marks disabled controls.
const SimRgb white{255, 255, 255}, black{0, 0, 0}, shadow{96, 96, 96}, light{212, 212, 212};
const SimRgb buttonFace{178, 178, 178}, greyedText{104, 104, 104}, titleBar{58, 64, 76};

// Draws a one-pixel frame, with the top and left edges in one colour and the bottom and right in
// the other. A raised frame puts light on the top-left; a sunk one swaps the colours. The bottom
// and right strokes are drawn last, so they win at the two corners where the colours meet.
void bevel(SimCanvas &canvas, int x, int y, int width, int height, bool raised) {
    SimRgb top = raised ? light : shadow, bottom = raised ? shadow : light;
    canvas.box(x, y, width, 1, top);
    canvas.box(x, y, 1, height, top);
    canvas.box(x, y + height - 1, width, 1, bottom);
    canvas.box(x + width - 1, y, 1, height, bottom);
}

// Fills the face, frames it raised and centres the label. For example, a 76-wide button with a
// 20-pixel label starts its text at x + 28. The +1 moves the text one pixel down from the exact
// vertical centre.
void button(SimCanvas &canvas, const std::string &label, int x, int y, int width, int height) {
    canvas.box(x, y, width, height, buttonFace);
    bevel(canvas, x, y, width, height, true);
    simDrawText(canvas, label, x + (width - simTextWidth(label)) / 2, y + (height - simFontLineHeight()) / 2 + 1,
                black);
}

// Each point of the table becomes a three-pixel vertical stroke, from one row above the point to
// one below, so the mark is three pixels thick. Points are offsets from the box's top-left corner.
void tick(SimCanvas &canvas, int x, int y, SimRgb colour) {
    const int points[][2] = {{2, 6}, {3, 7}, {4, 8}, {5, 9}, {6, 8}, {7, 7}, {8, 6}, {9, 5}, {10, 4}, {11, 3}};
    for (const auto &point : points) {
        canvas.box(x + point[0], y + point[1] - 1, 1, 3, colour);
    }
}

// Centres the 14-pixel box in the row: with a row of 24 the box starts at y + 5. A disabled box
// gets the light fill and a grey tick and label. The label starts 22 pixels right of x, 8 past the
// box's edge.
void checkbox(SimCanvas &canvas, const std::string &label, bool checked, bool enabled, int x, int y, int rowHeight) {
    int boxTop = y + (rowHeight - 14) / 2;
    canvas.box(x, boxTop, 14, 14, enabled ? white : light);
    bevel(canvas, x, boxTop, 14, 14, false);
    if (checked)
        tick(canvas, x, boxTop, enabled ? black : greyedText);
    simDrawText(canvas, label, x + 22, y + (rowHeight - simFontLineHeight()) / 2, enabled ? black : greyedText);
}

// Adds a one-pixel border on each side and a 22-pixel title bar. A 320x100 content becomes
// 322x124, pasted at (1, 23). The title-bar colour fills the whole canvas first, so the border
// shows it as well.
SimCanvas windowFrame(const SimCanvas &content, const std::string &title) {
    const int bar = 22;
    SimCanvas framed;
    framed.resize(content.width + 2, content.height + bar + 2, titleBar);
    simDrawText(framed, title, 8, (bar - simFontLineHeight()) / 2 + 1, white);
    framed.paste(content, 1, bar + 1);
    return framed;
}

}  // namespace

SimCanvas SimPanels::framedPanel(const SimPanel &panel) const { return windowFrame(panel.canvas, panel.title); }

// The form as the simulator lays it out: controls in table order, a gathering
// framed around its members, a tied control greyed while its master is off,
// and OK and Cancel at the bottom.
SimCanvas SimPanels::renderForm(const SimForm &form) const {
    const int margin = 12;
    // The form is at least 320 wide, and wider when the title plus both margins needs more.
    const int width = std::max(320, simTextWidth(form.title) + 2 * margin);
    const int row = simFontLineHeight() + 9;
    SimCanvas body;
    // The height is not known until the layout ends, so drawing goes onto a tall scratch canvas
    // that is cropped at the end.
    body.resize(width, 1000, simPanelGrey);

    // Only group hints with exactly one fixed word, the group's ID, count. A control listed by two
    // groups belongs to the later one in groupOf but appears in both member lists.
    std::map<std::uint32_t, std::uint32_t> groupOf;
    std::map<std::uint32_t, std::vector<std::uint32_t>> members;
    for (const SimHint &hint : form.hints)
        if (hint.tag == hintGroup && hint.fixed.size() == 1)
            for (XPanelHintWord id : hint.ids) {
                groupOf[static_cast<std::uint32_t>(id)] = static_cast<std::uint32_t>(hint.fixed[0]);
                members[static_cast<std::uint32_t>(hint.fixed[0])].push_back(static_cast<std::uint32_t>(id));
            }
    // A control's tied controls are greyed when its value is missing, not positive, or it is
    // itself greyed. Controls are visited in table order, so a chain carries on only when each
    // master comes earlier in the table than what it ties.
    std::set<std::uint32_t> disabled;
    for (const SimControlRow &control : form.controls) {
        auto value = form.values.find(control.id);
        if (value == form.values.end() || value->second <= 0 || disabled.count(control.id) != 0)
            for (std::uint32_t tied : form.tiedTo(control.id))
                disabled.insert(tied);
    }
    // A control with no stored value reads as 0.
    auto valueOf = [&](std::uint32_t id) {
        auto found = form.values.find(id);
        return found != form.values.end() ? found->second : 0;
    };
    // A button is as wide as its label plus 32 and 4 shorter than the row. A boolean becomes a
    // checkbox. Any other type is drawn as "label: value" text.
    auto drawControl = [&](const SimControlRow &control, int x, int y) {
        if (control.type == "vButton")
            button(body, control.label, x, y + 2, simTextWidth(control.label) + 32, row - 4);
        else if (control.type == "iBoolean")
            checkbox(body, control.label, valueOf(control.id) > 0, disabled.count(control.id) == 0, x, y, row);
        else
            simDrawText(body, control.label + ": " + std::to_string(valueOf(control.id)), x,
                        y + (row - simFontLineHeight()) / 2, black);
    };

    int y = margin;
    std::set<std::uint32_t> drawnGroups;
    // An ungrouped control takes one row plus 4 pixels of spacing. A grouped control draws its
    // whole group where the group's first member falls in table order; the later members are
    // skipped through drawnGroups.
    for (const SimControlRow &control : form.controls) {
        auto group = groupOf.find(control.id);
        if (group == groupOf.end()) {
            drawControl(control, margin, y);
            y += row + 4;
            continue;
        }
        if (!drawnGroups.insert(group->second).second)
            continue;
        const std::vector<std::uint32_t> &inGroup = members[group->second];
        // The group box is 10 pixels plus one row per member. Three members with a row of 24 give
        // 82, and the next control starts 90 lower.
        int height = static_cast<int>(inGroup.size()) * row + 10;
        // A sunk outer bevel inside a raised inner one gives an etched frame.
        bevel(body, margin, y, width - 2 * margin, height, false);
        bevel(body, margin + 1, y + 1, width - 2 * margin - 2, height - 2, true);
        int memberY = y + 5;
        // Members are drawn in the hint's ID order, not table order. An ID with no matching
        // control draws nothing but still counts in the height.
        for (std::uint32_t id : inGroup)
            for (const SimControlRow &member : form.controls)
                if (member.id == id) {
                    drawControl(member, margin + 12, memberY);
                    memberY += row;
                }
        y += height + 8;
    }
    // An etched separator line, then Cancel at the right margin and OK 8 pixels to its left.
    y += 4;
    body.box(margin, y, width - 2 * margin, 1, shadow);
    body.box(margin, y + 1, width - 2 * margin, 1, light);
    y += 10;
    int buttonWidth = 76;
    button(body, "OK", width - margin - 2 * buttonWidth - 8, y, buttonWidth, row);
    button(body, "Cancel", width - margin - buttonWidth, y, buttonWidth, row);
    y += row + margin;

    // Crops the scratch canvas to the height the layout used before framing it.
    SimCanvas cropped;
    cropped.resize(width, y, simPanelGrey);
    cropped.paste(body, 0, 0);
    return windowFrame(cropped, form.title);
}
