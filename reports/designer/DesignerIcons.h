#pragma once

#include <QIcon>

// Small pictures drawn for the designer's commands that the desktop has no standard picture for, so that
// the toolbars stay narrow in every language; the command's name stays in its tooltip.
class DesignerIcons
{
public:
    enum class Picture {
        Select,
        Text,
        Line,
        Shape,
        Image,
        Barcode,
        Undo,
        Redo,
        Cut,
        Copy,
        Paste,
        AlignLeft,
        AlignHCenter,
        AlignRight,
        AlignTop,
        AlignVCenter,
        AlignBottom,
        SameWidth,
        SameHeight,
        SameSize,
        Front,
        Back,
        ZoomIn,
        ZoomOut,
        ZoomActual
    };

    static QIcon icon(Picture picture);
};
