#pragma once

namespace Pelloran {

class Choice;

// What assistive technology sees of a segmented picker: a group, named as
// the picker is, whose value is the chosen option's title, holding one radio
// button per option (named by its title, checked when chosen, pressed to
// choose it). The chosen option is where the picker's focus is.
namespace ChoiceAccessible {

// Makes every picker known to assistive technology this way; once is enough.
void install();
// The picker's chosen option changed: the option checked now, and the
// group's value, are announced.
void selectionChanged(Choice& choice);

} // namespace ChoiceAccessible

} // namespace Pelloran
