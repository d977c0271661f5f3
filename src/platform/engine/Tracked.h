#pragma once
// Every live instance of a kind of component, in the order they were made, for the few kinds
// that are looked for every frame or so: walking the whole scene for them would cost a visit to
// every enemy and bullet. A component opts in by deriving from Tracked<itself>.
#include <algorithm>
#include <vector>

namespace lapida {

template <class T>
class Tracked {
  public:
    /// Calls f(T&) for each instance in existence (also those inactive or being destroyed).
    template <class F>
    static void forEach(F&& f) {
        for (Tracked* t : list()) f(static_cast<T&>(*t));
    }

  protected:
    Tracked() { list().push_back(this); }
    ~Tracked() {
        auto& v = list();
        if (auto it = std::find(v.begin(), v.end(), this); it != v.end()) v.erase(it);
    }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

  private:
    // Never torn down: an instance owned by a static may outlive any list with a destructor.
    static std::vector<Tracked*>& list() {
        static auto* v = new std::vector<Tracked*>;
        return *v;
    }
};

}  // namespace lapida
