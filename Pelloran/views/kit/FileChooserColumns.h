#pragma once

class QFileDialog;

namespace Pelloran {

// The columns of Qt's own file chooser, wide enough for the running
// language and for the folder it shows. Qt sizes them once, for English words
// and a date with a two-digit year ("10/29/81 02:02PM"): a translated header
// ("Modifié le"), a kind ("PDF document") or a date in the file list's own
// format ("28/12/2026 23:58") is cut at the column's edge, the date in its
// middle, losing its year or month.
namespace FileChooserColumns {

// Widens each column of the chooser's detail view that is narrower than its
// header, or than what the file list draws for a row of the folder shown
// (its size, kind or date, measured again whenever rows come in or change,
// in every folder the person opens); grows the chooser to show them, and the
// sidebar to hold its places' names. The kinds of the files Pelloran saves
// read in the running language (FileChooserKinds). Every chooser of the
// application is fitted by it. A chooser of the desktop's own (no detail
// view) is left as it is.
void fit(QFileDialog& dialog);

} // namespace FileChooserColumns

} // namespace Pelloran
