# Writes the result files of a model of three subsystems: subsystem 1 with
# 2 coordinates, subsystem 2 a ballast layer without coordinates, subsystem 3
# with 1 coordinate; one cut joint in subsystems 1 and 3 each (reactions
# written); contact elements: one of two points in subsystem 1 (its second
# point out of contact), one of one point in subsystem 3, and one point in
# the ballast layer, which is not written. 2 frames of
# 1 + 3 * (2 + 1) + 6 * 2 + 4 * 3 = 34 values each.
import struct

def frame(k):
    t = [0.5 + k * 0.25]
    s1 = [1.1 + k, -2.2, 0.3, 0.4 + k, 5.5, -6.25 * k]
    s3 = [7.0 + k, -0.125, 1e-3]
    reactions = [10 + k, 11, 12, 13, 14, 15 + k, -1, -2, -3 - k, 0.1, 0.2, 0.3]
    return t + s1 + s3 + reactions

def contacts(k, single):
    a1 = [100 + k, 0.01, 0.02, 0.03]
    a2 = [0, 0, 0, 0] if single else [7, 8, 9, 10]  # not in contact
    b1 = [200, 1, 2, 3 + k]
    return a1 + a2 + b1

for single in (False, True):
    values = [x for k in range(2) for x in frame(k) + contacts(k, single)]
    name = "structured_single.xva" if single else "structured_double.xva"
    with open(name, "wb") as f:
        if single:
            f.write(b"xva." + struct.pack("<%df" % len(values), *values))
        else:
            f.write(b"xvad####" + struct.pack("<%dd" % len(values), *values))
