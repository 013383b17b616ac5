// child_frame.h: CChildFrame, the document window around every view.
//
// A named frame class of the template with the default MDI child styles; its size is set
// later by the view when the image arrives.
#pragma once

#include "editor/framework/frames.h"

class CChildFrame : public CMDIChildWnd {
    Q_OBJECT
public:
    explicit CChildFrame(QWidget* parent = nullptr);
};
