#pragma once

class QWidget;

// Enter in a form's input moves to the next input, as Tab does, and Enter on a focused push
// button presses it. The form's push buttons stop being default buttons, so none takes Enter
// away from an input. Covers the inputs the form holds when called: call it once the form is
// built. Grids and multi-line texts keep their own Enter.
void enterMovesFocus(QWidget *form);
