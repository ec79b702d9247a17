#pragma once

class QDialog;

namespace ui {

class GradientPanel;

/// The gradient panel named "Panel" of a borderless dialog that places the
/// panel and its children by hand.
GradientPanel *addDialogPanel(QDialog *dialog);

/// The gradient panel named "Panel", filling the dialog edge to edge through
/// a layout without margins.
GradientPanel *addFillingPanel(QDialog *dialog);

} // namespace ui
