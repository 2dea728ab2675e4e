* Conversion control file: key in columns 1 to 7, value from column 11.
* Lines that hold no key, like these, are skipped.
condesc   Curb weight plus payload
vehdesc   Sample pickup 5.3
svcfile   car-lb.svc
vhifile   car-lb.vhi
vehname   PICKUP-53
strtype   recirculating ball
fsuptyp   short-long arm
rsuptyp   leaf spring
avgsrat   17.5
afmdate   2020-02-24
afmuser   CAE vehicle dynamics
hip_pnt   H-point per design sheet
lfpotwc   wheel centre, left front
rfpotwc   wheel centre, right front
lrpotwc   wheel centre, left rear
rrpotwc   wheel centre, right rear
platfax   rig platform
fvx_fax   front axle fixture
rvx_fax   rear axle fixture
lfh_fax   LF hub fixture
lf_h_wc   LF hub to wheel centre
lrh_fax   LR hub fixture
lr_h_wc   LR hub to wheel centre
rfh_fax   RF hub fixture
rf_h_wc   RF hub to wheel centre
rrh_fax   RR hub fixture
rr_h_wc   RR hub to wheel centre
fvx_vcc   front axle, vehicle coordinates
rvx_vcc   rear axle, vehicle coordinates
endfile
Lines after endfile are never read.
