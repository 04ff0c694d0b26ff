#pragma once

// A progress bar or anything else that shows a fraction from 0 to 1.
class KLQProgressIndicator {
public:
    virtual ~KLQProgressIndicator() = default;
    virtual void setProgress(double fraction) = 0;
};
