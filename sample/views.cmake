# The still pictures of the sample's fixed views: the workshop's desk, with a lighter band along
# the bottom where the zone back to the workshop lies.
aldane_sample_output(CMN/CMN/Pics/Desk.jpg
  COMMAND datatool view-draw @OUTPUT@ 640 480 --label DESK --exit 0,400,640,480)
