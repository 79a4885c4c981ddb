// The simulated user: the answers the options give to the module's questions
// and to its options form, and the About panel the user looks at and closes.
#include "simulated_user.h"

// The options form's answers reach the module only through the form the
// simulator shows it ("LWXPanel"): the module keeps its options to itself.
// The simulated user confirms (or dismisses) every form the same way.
void scriptUser(World &world, const Options &options) {
    world.host.defaultAnswer = options.answer == 0 ? 0 : 1;  // every question gets the same answer
    world.panels = std::make_unique<SimPanels>(world.host);
    SimPanels &panels = *world.panels;
    SimFormUser user;
    user.result = options.cancel ? 0 : 1;
    bool about = options.about || !options.aboutPng.empty();
    user.aboutPresses = about ? 1 : 0;
    user.values = {{controlAdjust, options.adjust ? 1 : 0},
                   {controlOnly, options.only ? 1 : 0},
                   {controlNormalize, options.normalize ? 1 : 0}};
    panels.defaultFormUser = user;
    panels.renderForms = !options.formPng.empty();
    if (about) {
        // The About panel is drawn once, then the user closes it.
        panels.panelEvents.push_back({SimPanelEvent::redraw, 0});
        panels.panelEvents.push_back({SimPanelEvent::close, 0});
    }
}
