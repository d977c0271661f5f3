#pragma once
// What the pool keeps on every object it owns: its owner and whether the object sits in its free
// list (so that a second return of the same object changes nothing).
namespace lapida {

class Pull;

struct Pooleable {
    Pull* pull = nullptr;
    bool enLibres = false;
};

}  // namespace lapida
