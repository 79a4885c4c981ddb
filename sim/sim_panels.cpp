// SimPanels: the form and panel services of the Layout stand-in, their
// scripted user (the pictures of both are in sim_panel_pictures.cpp).
//
// Index: "LWXPanel" (the form service); "LWPanelServices" (the panel service
// and its drawing functions); SimForm; SimPanels (construction, the panels
// and forms it made, redraws, the scripted events and the scripted user).
#include "sim/sim_panels.h"

#include "sim/sim_text.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// Null until a SimPanels is constructed. The constructor sets it, and the destructor clears it
// only while it still points at that object.
SimPanels *SimPanels::active = nullptr;

namespace {

// Like the host's, the form and panel services work on the active SimPanels.
SimPanels &panels() {
    // Every service entry needs a live SimPanels. The assert checks this only in builds that keep
    // asserts.
    assert(SimPanels::active != nullptr);
    return *SimPanels::active;
}

// Counts the call in the host's hostCalls total and appends its description to calls, in call
// order.
void called(const std::string &what) {
    SimPanels &p = panels();
    ++p.host.hostCalls;
    p.calls.push_back(what);
}

// Rows up to the all-zero row; a table without one is cut off after 256 rows.
std::vector<SimControlRow> copyRows(const XPanelControl *rows) {
    // A row ends the table only when its ID, label and type are all zero or null. A null table
    // gives no rows.
    std::vector<SimControlRow> copied;
    for (int i = 0; rows != nullptr && i < 256; ++i) {
        if (rows[i].id == 0 && rows[i].label == nullptr && rows[i].type == nullptr)
            break;
        copied.push_back({rows[i].id, textOf(rows[i].label), textOf(rows[i].type)});
    }
    return copied;
}

// ---- "LWXPanel" ----

void *formCreate(int kind, const XPanelControl *controls) {
    // failFormCreate makes creation answer null, so tests can see how the module copes. Every
    // control starts at value 0, so values holds one entry per control before the module sets any.
    SimPanels &p = panels();
    called("form.create " + std::to_string(kind));
    if (p.failFormCreate)
        return nullptr;
    auto form = std::make_unique<SimForm>();
    form->kind = kind;
    form->controls = copyRows(controls);
    for (const SimControlRow &row : form->controls)
        form->values[row.id] = 0;
    p.forms.push_back(std::move(form));
    // The form is owned by forms through its unique_ptr. The handle handed out is the form's own
    // address, which does not move when the vector grows.
    return p.forms.back().get();
}

void formDestroy(void *handle) {
    // Destroying only marks the form, so tests can still inspect it. linesBeforeDestroy keeps how
    // many command lines the host had evaluated by then.
    SimPanels &p = panels();
    called("form.destroy");
    if (SimForm *form = p.formOf(handle, "form.destroy")) {
        form->destroyed = true;
        form->linesBeforeDestroy = p.host.linesEvaluated;
    }
}

void formDescribe(void *handle, const XPanelControl *data, void *reader, void *writer) {
    SimPanels &p = panels();
    called("form.describe");
    // Each describe call replaces the data rows and records whether a reader or a writer was
    // supplied.
    if (SimForm *form = p.formOf(handle, "form.describe")) {
        form->data = copyRows(data);
        form->described = true;
        form->dataHasReaderOrWriter = reader != nullptr || writer != nullptr;
    }
}

void formHint(void *handle, std::uint32_t id, const XPanelHintWord *words) {
    SimPanels &p = panels();
    called("form.hint " + hexText(id));
    SimForm *form = p.formOf(handle, "form.hint");
    if (form == nullptr)
        return;
    // Each hint call replaces the earlier words and parsed hints, so only the last call's hints
    // remain.
    form->hintedControl = id;
    form->hintWords.clear();
    form->hints.clear();
    // Each tag: the low seven bits count its fixed words; bit 7 means an ID
    // list closed by a zero follows. A zero tag ends the list.
    const std::size_t limit = 4096;
    std::size_t at = 0;
    auto word = [&](XPanelHintWord &out) {
        if (words == nullptr || at >= limit)
            return false;
        out = words[at++];
        form->hintWords.push_back(out);
        return true;
    };
    for (;;) {
        SimHint hint;
        if (!word(hint.tag)) {
            form->hintsMalformed = true;
            return;
        }
        if (hint.tag == hintEnd)
            break;
        // A tag whose low seven bits are 3 reads the next three words as its fixed words.
        for (XPanelHintWord n = hint.tag & hintFixedWordsMask; n > 0; --n) {
            XPanelHintWord fixed;
            if (!word(fixed)) {
                form->hintsMalformed = true;
                return;
            }
            hint.fixed.push_back(fixed);
        }
        if ((hint.tag & hintIdListFollows) != 0)
            for (;;) {
                XPanelHintWord listed;
                if (!word(listed)) {
                    form->hintsMalformed = true;
                    return;
                }
                if (listed == 0)
                    break;
                hint.ids.push_back(listed);
            }
        // A title hint with three fixed words takes the form's title from the middle word, read as
        // a C string.
        if (hint.tag == hintTitle && hint.fixed.size() == 3)
            form->title = textOf(reinterpret_cast<const char *>(hint.fixed[1]));
        form->hints.push_back(std::move(hint));
    }
}

// Returns the address of the stored value; std::map keeps that address while the entry exists. IDs
// in noAddress, which the scripted user sets at post, answer null.
void *formGetValue(void *handle, std::uint32_t id) {
    SimPanels &p = panels();
    called("form.get " + hexText(id));
    SimForm *form = p.formOf(handle, "form.get");
    if (form == nullptr || form->noAddress.count(id) != 0)
        return nullptr;
    auto found = form->values.find(id);
    return found != form->values.end() ? &found->second : nullptr;
}

void formSetValue(void *handle, std::uint32_t id, void *value) {
    SimPanels &p = panels();
    // The value is read before the form lookup so the call text can carry it; a null value is
    // logged as 0.
    std::int32_t v = value != nullptr ? *static_cast<const std::int32_t *>(value) : 0;
    called("form.set " + hexText(id) + " " + std::to_string(v));
    SimForm *form = p.formOf(handle, "form.set");
    if (form == nullptr)
        return;
    if (value == nullptr) {
        p.misuse.push_back("form.set without a value");
        return;
    }
    // Setting an ID missing from the table adds it. valuesSet keeps every set, in order.
    form->values[id] = v;
    form->valuesSet.emplace_back(id, v);
}

int formPost(void *handle) {
    SimPanels &p = panels();
    called("form.post");
    SimForm *form = p.formOf(handle, "form.post");
    // A handle that names no form posts nothing and answers 0.
    return form != nullptr ? p.post(*form) : 0;
}

// ---- "LWPanelServices" ----

void *panelCreate(const char *title, PanelServices *services) {
    SimPanels &p = panels();
    called("panel.create " + textOf(title));
    // The services argument must be this SimPanels' own record. A mismatch is noted as misuse, but
    // the panel is still made.
    if (services != &p.panelServices)
        p.misuse.push_back("panel.create without the services record");
    if (p.failPanelCreate)
        return nullptr;
    auto panel = std::make_unique<SimPanel>();
    panel->title = textOf(title);
    p.panels.push_back(std::move(panel));
    return p.panels.back().get();
}

void panelDestroy(void *handle) {
    SimPanels &p = panels();
    called("panel.destroy");
    if (SimPanel *panel = p.panelOf(handle, "panel.destroy")) {
        panel->destroyed = true;
        panel->isOpen = false;
    }
}

int panelOpen(void *handle, int flags) {
    SimPanels &p = panels();
    called("panel.open " + std::to_string(flags));
    SimPanel *panel = p.panelOf(handle, "panel.open");
    if (panel == nullptr)
        return 0;
    // Opening records the flags and the position at opening, sizes the canvas to the panel's
    // current size and draws the panel once through the module's callback.
    panel->openFlags = flags;
    panel->isOpen = true;
    panel->xAtOpen = panel->x;
    panel->yAtOpen = panel->y;
    panel->canvas.resize(panel->width, panel->height, simPanelGrey);
    p.redraw(*panel);  // the host draws a panel as it opens it
    return 1;
}

int panelHandle(void *handle, int wait) {
    SimPanels &p = panels();
    called("panel.handle " + std::to_string(wait));
    SimPanel *panel = p.panelOf(handle, "panel.handle");
    if (panel == nullptr)
        return 0;
    // Only a nonzero wait plays the scripted events; the call answers 0 either way.
    panel->waitArgument = wait;
    if (wait != 0)
        p.runPanel(*panel);
    return 0;
}

void panelClose(void *handle) {
    SimPanels &p = panels();
    called("panel.close");
    if (SimPanel *panel = p.panelOf(handle, "panel.close")) {
        panel->isOpen = false;
        // closedByModule tells a close by the module apart from the user's close in runPanel.
        panel->closedByModule = true;
    }
}

void panelGet(void *handle, int code, void *value) {
    SimPanels &p = panels();
    called("panel.get " + std::to_string(code));
    SimPanel *panel = p.panelOf(handle, "panel.get");
    if (panel == nullptr || value == nullptr)
        return;
    // Unknown codes write 0. The answer is copied as a 32-bit integer, so the caller's buffer must
    // hold four bytes.
    std::int32_t found = 0;
    switch (code) {
    case panelLeft: found = panel->x; break;
    case panelTop: found = panel->y; break;
    case panelWidth: found = panel->width; break;
    case panelHeight: found = panel->height; break;
    default: break;
    }
    std::memcpy(value, &found, sizeof found);
}

void panelSet(void *handle, int code, void *value) {
    SimPanels &p = panels();
    SimPanel *panel = p.panelOf(handle, "panel.set");
    std::int32_t number = 0;
    // Only the four geometry codes carry an integer. For other codes the log shows just the code,
    // and attributesSet records 1 or 0 for whether a pointer came.
    bool integer = code == panelLeft || code == panelTop || code == panelWidth || code == panelHeight;
    if (integer && value != nullptr)
        std::memcpy(&number, value, sizeof number);
    called("panel.set " + std::to_string(code) + (integer ? " " + std::to_string(number) : ""));
    if (panel == nullptr)
        return;
    if (integer && value == nullptr) {
        p.misuse.push_back("panel.set " + std::to_string(code) + " without a value");
        return;
    }
    panel->attributesSet.emplace_back(code, integer ? number : (value != nullptr ? 1 : 0));
    switch (code) {
    case panelLeft: panel->x = number; break;
    case panelTop: panel->y = number; break;
    case panelWidth: panel->width = number; break;
    case panelHeight: panel->height = number; break;
    // Callbacks and user data are stored as given, so setting null clears them.
    case panelDrawCallback: panel->draw = reinterpret_cast<PanelDrawCallback>(value); break;
    case panelUserData: panel->userData = value; break;
    case panelKeyCallback: panel->key = reinterpret_cast<PanelKeyCallback>(value); break;
    default: break;
    }
}

// Clamps a channel into 0 to 255: 300 becomes 255 and -5 becomes 0.
std::uint8_t channel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

void drawPixel(void *handle, int red, int green, int blue, int x, int y) {
    SimPanels &p = panels();
    // Drawing calls count in hostCalls but add nothing to the calls list.
    ++p.host.hostCalls;
    if (SimPanel *panel = p.panelOf(handle, "draw.pixel")) {
        panel->pixels.push_back({red, green, blue, x, y});
        panel->canvas.plot(x, y, {channel(red), channel(green), channel(blue)});
    }
}

void drawBox(void *handle, int red, int green, int blue, int x, int y, int width, int height) {
    SimPanels &p = panels();
    ++p.host.hostCalls;
    if (SimPanel *panel = p.panelOf(handle, "draw.box")) {
        // Each box keeps the redraw count at the time it was drawn, so tests can tell which redraw
        // drew it.
        panel->boxes.push_back({red, green, blue, x, y, width, height, panel->redraws});
        panel->canvas.box(x, y, width, height, {channel(red), channel(green), channel(blue)});
    }
}

int textWidth(void *handle, const char *text) {
    SimPanels &p = panels();
    ++p.host.hostCalls;
    // The lookup only notes misuse for a bad handle; the text is measured either way. A textWidth
    // override replaces the built-in font's measure.
    p.panelOf(handle, "draw.textWidth");
    std::string measured = textOf(text);
    return p.textWidth ? p.textWidth(measured) : simTextWidth(measured);
}

void drawText(void *handle, const char *text, int colour, int x, int y) {
    SimPanels &p = panels();
    ++p.host.hostCalls;
    if (SimPanel *panel = p.panelOf(handle, "draw.text")) {
        panel->texts.push_back({textOf(text), colour, x, y, panel->redraws});
        // Colour codes the simulator does not know draw in simTextColour's fallback colour.
        simDrawText(panel->canvas, textOf(text), x, y, simTextColour(colour));
    }
}

const DisplayMetrics *displayMetrics() {
    SimPanels &p = panels();
    ++p.host.hostCalls;
    return &p.display;
}

}  // namespace

// ---- SimForm ----

XPanelButtonAction SimForm::actionOf(std::uint32_t id) const {
    // A button-action hint holds the control ID and the callback's address as its two fixed words.
    // The first match wins, and the answer is null when there is none.
    for (const SimHint &hint : hints)
        if (hint.tag == hintButtonAction && hint.fixed.size() == 2 && hint.fixed[0] == id)
            return reinterpret_cast<XPanelButtonAction>(hint.fixed[1]);
    return nullptr;
}

const SimControlRow *SimForm::button() const {
    // Answers the control only when exactly one vButton exists; none, or more than one, answers
    // null.
    const SimControlRow *found = nullptr;
    for (const SimControlRow &control : controls)
        if (control.type == "vButton") {
            if (found != nullptr)
                return nullptr;  // more than one: the user would not know which
            found = &control;
        }
    return found;
}

std::vector<std::uint32_t> SimForm::tiedTo(std::uint32_t master) const {
    std::vector<std::uint32_t> tied;
    // Gathers the IDs of every enable-tie hint whose first fixed word is master, in hint order,
    // keeping duplicates.
    for (const SimHint &hint : hints)
        if (hint.tag == hintEnableTie && !hint.fixed.empty() && hint.fixed[0] == master)
            for (XPanelHintWord id : hint.ids)
                tied.push_back(static_cast<std::uint32_t>(id));
    return tied;
}

void SimPanel::clearDrawing() {
    // Clears only the recorded draw calls; the canvas keeps its pixels.
    boxes.clear();
    texts.clear();
    pixels.clear();
}

SimRgb simTextColour(int code) {
    switch (code) {
    case panelColourBlack: return {0, 0, 0};
    case panelColourYellow: return {255, 226, 72};
    default: return {255, 0, 255};  // a code the simulator does not know shows up plainly
    }
}

// ---- SimPanels ----

SimPanels::SimPanels(SimHost &simHost) : host(simHost) {
    // Slots the simulator does not serve are null.
    formService = XPanelService{
        .unused0 = nullptr,
        .unused1 = nullptr,
        .create = formCreate,
        .destroy = formDestroy,
        .describe = formDescribe,
        .hint = formHint,
        .unused6 = nullptr,
        .unused7 = nullptr,
        .getValue = formGetValue,
        .setValue = formSetValue,
        .unused10 = nullptr,
        .unused11 = nullptr,
        .post = formPost,
    };
    // The global qualifier names the free function, not the member of the same name.
    drawFunctions = PanelDrawFunctions{
        .unused0 = nullptr,
        .drawPixel = drawPixel,
        .unused2 = nullptr,
        .unused3 = nullptr,
        .drawBox = drawBox,
        .unused5 = nullptr,
        .textWidth = ::textWidth,
        .drawText = drawText,
        .displayMetrics = displayMetrics,
    };
    panelServices = PanelServices{
        .create = panelCreate,
        .destroy = panelDestroy,
        .open = panelOpen,
        .handle = panelHandle,
        .unused4 = nullptr,
        .close = panelClose,
        .get = panelGet,
        .set = panelSet,
        .unused8 = nullptr,
        .unused9 = nullptr,
        .drawFunctions = &drawFunctions,
    };
    // Text height comes from the simulator's font, so the module lays out text with the same
    // metrics the pictures use.
    display = DisplayMetrics{.width = 1024,
                             .height = 768,
                             .unused2 = 0,
                             .unused3 = 0,
                             .unused4 = 0,
                             .unused5 = 0,
                             .textHeight = simFontLineHeight()};
    // Registered under these names, the records are what the host's lookup hands out. The newest
    // SimPanels becomes the active one.
    host.services[formServiceName] = &formService;
    host.services[panelServicesName] = &panelServices;
    active = this;
}

SimPanels::~SimPanels() {
    // Clears active only while it is still this object, so destroying an older SimPanels leaves a
    // newer one active.
    host.services.erase(formServiceName);
    host.services.erase(panelServicesName);
    if (active == this)
        active = nullptr;
}

SimPanel *SimPanels::addHostPanel(const std::string &title, std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height) {
    auto panel = std::make_unique<SimPanel>();
    panel->title = title;
    // Host panels open at once and are not madeByModule, so lastPanel skips them.
    panel->madeByModule = false;
    panel->x = x;
    panel->y = y;
    panel->width = width;
    panel->height = height;
    panel->isOpen = true;
    panel->canvas.resize(width, height, simPanelGrey);
    panels.push_back(std::move(panel));
    return panels.back().get();
}

SimPanel *SimPanels::lastPanel() const {
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if ((*it)->madeByModule)
            return it->get();
    return nullptr;
}

SimForm *SimPanels::lastForm() const { return forms.empty() ? nullptr : forms.back().get(); }

// A linear search by address. A destroyed panel is still returned, with misuse noted, so calls
// after destroy still act on it.
SimPanel *SimPanels::panelOf(void *handle, const char *call) {
    for (const auto &panel : panels)
        if (panel.get() == handle) {
            if (panel->destroyed)
                misuse.push_back(std::string(call) + " on a destroyed panel");
            return panel.get();
        }
    misuse.push_back(std::string(call) + " on a panel that was never made");
    return nullptr;
}

SimForm *SimPanels::formOf(void *handle, const char *call) {
    for (const auto &form : forms)
        if (form.get() == handle) {
            if (form->destroyed)
                misuse.push_back(std::string(call) + " on a destroyed form");
            return form.get();
        }
    misuse.push_back(std::string(call) + " on a form that was never made");
    return nullptr;
}

// Each redraw repaints the canvas in panel grey, resizing it if the size changed, then calls the
// draw callback with the panel and its user data. The recorded draw lists are not cleared, so the
// redraw count tags their entries.
void SimPanels::redraw(SimPanel &panel) {
    ++panel.redraws;
    if (panel.canvas.width != panel.width || panel.canvas.height != panel.height)
        panel.canvas.resize(panel.width, panel.height, simPanelGrey);
    else
        panel.canvas.fill(simPanelGrey);
    if (panel.draw != nullptr)
        panel.draw(&panel, panel.userData, 0);
}

// Plays the scripted events until the panel is closed; when they run out with
// the panel still open, the user closes it with the window's own button.
void SimPanels::runPanel(SimPanel &panel) {
    // Events are consumed in queue order. A key event with no key callback is dropped, and a
    // resize changes only the width before redrawing.
    while (panel.isOpen && !panel.destroyed) {
        if (panelEvents.empty()) {
            panel.isOpen = false;
            panel.closedByUser = true;
            return;
        }
        SimPanelEvent event = panelEvents.front();
        panelEvents.pop_front();
        switch (event.kind) {
        case SimPanelEvent::redraw: redraw(panel); break;
        case SimPanelEvent::key:
            if (panel.key != nullptr)
                panel.key(&panel, panel.userData, event.value);
            break;
        case SimPanelEvent::close:
            panel.isOpen = false;
            panel.closedByUser = true;
            break;
        case SimPanelEvent::resize:
            panel.width = event.value;
            redraw(panel);
            break;
        }
    }
}

// Counts the post, keeps the values as shown and renders a picture when renderForms is on. It then
// takes the next scripted user, or defaultFormUser once the script is used up.
int SimPanels::post(SimForm &form) {
    ++form.posts;
    form.shownAtPost.push_back(form.values);
    if (renderForms)
        form.picture = renderForm(form);
    SimFormUser user = defaultFormUser;
    if (!formUsers.empty()) {
        user = formUsers.front();
        formUsers.pop_front();
    }
    // Each About press calls the single button's action with the form and the button's ID. A
    // missing action stops the presses and is noted as misuse.
    for (int press = 0; press < user.aboutPresses; ++press) {
        const SimControlRow *button = form.button();
        XPanelButtonAction action = button != nullptr ? form.actionOf(button->id) : nullptr;
        if (action == nullptr) {
            misuse.push_back("About pressed on a form without an action for it");
            break;
        }
        action(&form, static_cast<int>(button->id));
    }
    // The user's values are written after the presses, so an action sees the values as they were
    // posted.
    for (const auto &[id, value] : user.values)
        form.values[id] = value;
    form.noAddress = user.noAddress;
    return user.result;
}
