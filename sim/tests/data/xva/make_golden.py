# Writes the two result files of a model with one subsystem of 6 coordinates
# and neither cut joints nor contacts, 3 frames each (19 values a frame).
import struct

def frame(k):
    q = [(i + 1) / 10 + k for i in range(6)]
    v = [-(i + 1) / 3 for i in range(6)]
    a = [(i + 1) * k * 1e-3 for i in range(6)]
    if k == 1:
        v[0] = -0.0
    if k == 2:
        a[5] = 5e-324
    return [k * 0.01] + q + v + a

values = [x for k in range(3) for x in frame(k)]
with open("six_double.xva", "wb") as f:
    f.write(b"xvad####" + struct.pack("<%dd" % len(values), *values))
with open("six_single.xva", "wb") as f:
    f.write(b"xva." + struct.pack("<%df" % len(values), *values))
