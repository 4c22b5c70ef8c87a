function shapes = lobed_outlines(shapeCount, pointCount)
%LOBED_OUTLINES  The worker and cluster benchmarks' library.
%   shapes = lobed_outlines(shapeCount, pointCount): shapeCount lopsided
%   outlines of 2 to 6 lobes, pointCount points each, turned, scaled,
%   started anywhere, every third traversed the other way.
shapes = cell(1, shapeCount);
for k = 1:shapeCount
  t = 2 * pi * mod((0:pointCount - 1) / pointCount + mod(0.37 * k, 1), 1);
  radius = 1 + 0.3 * cos((2 + mod(k, 5)) * t) + 0.1 * sin(2 * t + k);
  angle = 0.9 * k;
  turn = [cos(angle), -sin(angle); sin(angle), cos(angle)];
  shapes{k} = (1 + mod(k, 3)) * turn * [radius .* cos(t); radius .* sin(t)];
  if mod(k, 3) == 0
    shapes{k} = shapes{k}(:, end:-1:1);
  end
end
end
