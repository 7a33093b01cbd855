namespace zq::linan {}
