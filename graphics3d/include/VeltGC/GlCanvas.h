#pragma once

#pragma GCC visibility push(default)

namespace velt::gc {

// A display-list set, a view and an option drawn together in one step.
// Holds pointers only; owns nothing.
class GlObject;
class GlView;
class GlOption;

class GlCanvas {
public:
    GlCanvas(GlObject* lists = nullptr, GlView* view = nullptr, GlOption* option = nullptr);
    GlCanvas(const GlCanvas& other) = default;
    GlCanvas& operator=(const GlCanvas& other) = default;
    virtual ~GlCanvas();

    // The option, when given, follows this view.
    void Set(GlObject* lists, GlView* view, GlOption* option);
    void Draw();

    GlObject* GetObjectA() const { return m_lists; }
    GlView* GetView() const { return m_view; }
    GlOption* GetOption() const { return m_option; }

private:
    GlObject* m_lists = nullptr;
    GlView* m_view = nullptr;
    GlOption* m_option = nullptr;
};

} // namespace velt::gc

#pragma GCC visibility pop
