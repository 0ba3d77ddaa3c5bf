#pragma once

#include <QComboBox>

// The zoom box of the preview and the designer: fixed choices (page width, whole page, a few
// percentages) and any percentage typed in. It always shows the zoom in use, also one reached
// by the zoom buttons or the mouse wheel that is none of the choices ("125%").
class ZoomBox : public QComboBox
{
    Q_OBJECT
public:
    enum class Fit
    {
        None,
        PageWidth,
        WholePage,
    };
    struct Choice
    {
        QString text;
        double factor = 0; // for Fit::None
        Fit fit = Fit::None;
    };

    explicit ZoomBox(const QList<Choice> &choices, QWidget *parent = nullptr);

    // What to show: a factor, or a fit mode by its choice's text.
    void showZoom(double factor);
    void showFit(Fit fit);

signals:
    void zoomChosen(double factor);
    void fitChosen(ZoomBox::Fit fit);

private:
    void typed();

    QList<Choice> m_choices;
    double m_shown = 1.0;
    Fit m_shownFit = Fit::None;
};
